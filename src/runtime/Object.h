#pragma once
// The runtime root class, class descriptors and the Runnable interface.
#include <cstdint>

#include "runtime/RefCounted.h"

namespace midp {

class Class;
class String;

class Object : public RefCounted {
 public:
  Object() = default;
  ~Object() override = default;

  // A new descriptor (count 0) that the caller takes over, or null for classes
  // without one. Abstract: every concrete class supplies it.
  virtual Class* getClass() = 0;
  // Identity.
  virtual bool equals(Object* other) { return other == this; }
  // The object's address; String overrides it with its text hash.
  virtual int64_t hashCode() { return static_cast<int64_t>(reinterpret_cast<intptr_t>(this)); }
};

// Class descriptor. getClass of a descriptor is the descriptor itself.
class Class : public Object {
 public:
  Class* getClass() override { return this; }
  // New String (count 0) with the dotted class name.
  virtual String* getName() = 0;
  // New default-constructed object (count 0) of the described class, or null.
  virtual Object* newInstance() { return nullptr; }
};

// A descriptor that takes its name and factory as parameters, so a class needs no
// descriptor subclass of its own:
//   Class* Room::getClass() { return new NamedClass("Room"); }
//   Class* Foo::getClass() { return new NamedClass("game.Foo", [] () -> Object* { return new Foo(); }); }
class NamedClass : public Class {
 public:
  using Factory = Object* (*)();
  explicit NamedClass(const char* name, Factory factory = nullptr) : name_(name), factory_(factory) {}
  String* getName() override;
  Object* newInstance() override { return factory_ ? factory_() : nullptr; }
  const char* name() const { return name_; }

 private:
  const char* name_;
  Factory factory_;
};

// Interfaces are classes with Object as a virtual base: an object implementing several
// of them still has one Object part and one reference count.
class Runnable : public virtual Object {
 public:
  ~Runnable() override = default;
  virtual void run() {}
};

}  // namespace midp
