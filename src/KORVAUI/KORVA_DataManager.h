#pragma once
// The overlay's data manager: when it last fetched each of its lists. Until the overlay's
// screens exist it only counts how often it was told to forget those dates.
class KORVA_DataManager {
 public:
  static KORVA_DataManager& getSharedInstance() {
    static KORVA_DataManager instance;
    return instance;
  }
  void resetUpdateDates() { ++resets_; }
  int updateDateResets() const { return resets_; }

 private:
  int resets_ = 0;
};
