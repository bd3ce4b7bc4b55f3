#pragma once
// The online layer's application-lifecycle entries, called by the application delegate,
// and its shut-down, called when the game is destroyed. All run on the main thread.
#include <cstdint>
#include <optional>

// Starts the online layer on its first call; then adds the payment observer once, when a
// product list is cached. Safe to call repeatedly.
void AddStoreTransactionObserver();
// Whether the payment observer has been added to the payment queue.
bool IsStoreTransactionObserverAdded();

void OnAppWillResignActive();
void OnAppDidBecomeActive();
// Cancels every request, saves the online layer's files and drops every running workflow.
void OnAppDidEnterBackground();
// Re-runs the start-up refresh when no hardware id is known or the last director reply
// is 300 s old or more (unless a director request is queued).
void OnAppResume();
// Saves what must survive and ends the online layer for the rest of the process: the
// core does not start again. Always true.
bool ShutdownSDK();
bool IsOnlineLayerShutDown();

// What becoming active does for a signed-in user whose auth token (lifetime 1200 s) was
// received at tokenWallMs (nullopt: unknown): sign in again once it has expired, else
// restart the renewal timer with the seconds left, 60 s early when more than 60 remain.
struct AuthTokenRenewal {
  bool autoLogin = false;
  double renewInSeconds = 0;
};
AuthTokenRenewal PlanAuthTokenRenewal(std::optional<int64_t> tokenWallMs);

// When the last director reply arrived (wall ms, 0 for never).
void SetLastDirectorReplyTime(int64_t wallMs);
int64_t GetLastDirectorReplyTime();

void ResetOnlineLifecycleForTesting();
