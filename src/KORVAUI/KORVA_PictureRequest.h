#pragma once
// A view's requests to the picture cache. The cache queues its answers on the main loop,
// where a cancel no longer reaches them: each answer therefore carries the request's
// number and the view's liveness, and reaches the view only while it is alive and that
// request is still its latest (a reused cell hears only its new row's picture).
#include <functional>
#include <memory>
#include <string>

#include "App/SocialServiceWrappers.h"

class KORVA_PictureRequest {
 public:
  // Cancels the target's requests, then asks for the address; `answer` runs with the
  // cache's answer when `alive` still lives and no later fetch or cancel came.
  void fetch(const std::string& url, const void* target, std::weak_ptr<const void> alive,
             std::function<void(const PictureInfo&)> answer) {
    cancel(target);
    const int number = latest_;
    auto state = state_;
    FetchPictureImageForUI(url, target, [number, state, alive, answer = std::move(answer)](const PictureInfo& info) {
      if (alive.expired() || *state != number) return;
      answer(info);
    });
  }
  void cancel(const void* target) {
    CancelPictureImageFetchForUI(target);
    *state_ = ++latest_;
  }
  // How many answers this owner asked for or dropped (tests).
  int requestsMade() const { return latest_; }

 private:
  int latest_ = 0;
  std::shared_ptr<int> state_ = std::make_shared<int>(0);
};
