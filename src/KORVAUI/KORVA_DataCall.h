#pragma once
// One pending call of a data-manager batch: the fetch operation it stands for, the
// batch it belongs to, the notification its batch posts, and its result once it has one.
#include <any>
#include <memory>
#include <string>

class KORVA_DataCall {
 public:
  static std::shared_ptr<KORVA_DataCall> dataCallForFunction(const std::string& functionName, int batchId,
                                                             const char* notificationName);

  int mBatchId = 0;
  std::string mFunctionName;
  const char* mNotificationName = "";  // one of the manager's constant names
  bool mIsComplete = false;
  std::any mData;  // empty for a result that is nil
};
