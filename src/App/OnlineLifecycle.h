#pragma once
// The online layer's application-lifecycle entries, called by the application delegate,
// and its shut-down, called when the game is destroyed. All run on the main thread.
#include <cstdint>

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

// When the last director reply arrived (wall ms, 0 for never).
void SetLastDirectorReplyTime(int64_t wallMs);
int64_t GetLastDirectorReplyTime();

void ResetOnlineLifecycleForTesting();
