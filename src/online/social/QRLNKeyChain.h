#pragma once
// The device-id store in the platform keychain: two access groups shared by the maker's
// applications, then the application's own keychain. This system has no keychain, so the
// five primitives find, store and remove nothing; the core keeps the device id in its own
// file and only calls this while its keychain switch is on (it never is).
#include <optional>
#include <string>

class QRLNKeyChain {
 public:
  // The one instance, made on first use; destroyInstance drops it and the next
  // getInstance makes a new one.
  static QRLNKeyChain& getInstance();
  static void destroyInstance();
  // How many instances getInstance has made in this process.
  static int instancesCreated();

  // True when a place took the id (updated where one was held, else added).
  bool storeDeviceId(const std::string& deviceId);
  // The id of the first place that holds one, or nothing.
  std::optional<std::string> getDeviceId();
  // True when a place removed its id.
  bool removeDeviceId();

  // The keychain primitives; an absent group is the application's own keychain.
  std::optional<std::string> checkExistingDataInKeychain(const std::optional<std::string>& group);
  bool addDataInKeychain(const std::string& text, const std::optional<std::string>& group);
  bool updateDataInKeychain(const std::string& text, const std::optional<std::string>& group);
  bool removeDataInKeychain(const std::optional<std::string>& group);
  void createKCDictionary() {}

  // The shared access groups ("NA" and "ROW" in the log).
  static constexpr const char* kSharedGroupNA = "QZ7K3M2X9P.com.zentari.shared.na";
  static constexpr const char* kSharedGroupROW = "QZ7K3M2X9P.com.zentari.shared.row";
};
