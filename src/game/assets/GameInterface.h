#pragma once
// Empty interface bases of the game's classes (resource loader, scenes, models, widgets,
// managers): they carry nothing but a virtual destructor, so a game object can be held
// and deleted through any of them.

namespace midp {

class GameInterfaceBase {
 public:
  virtual ~GameInterfaceBase() = default;
};

class GameInterface : public GameInterfaceBase {
 public:
  ~GameInterface() override = default;
};

}  // namespace midp
