#pragma once
#include "runtime/Object.h"

namespace midp {

// Walks a sequence of objects once (the zip archive's entry lists implement it).
class Enumeration : public Object {
 public:
  virtual bool hasMoreElements() = 0;
  virtual Object* nextElement() = 0;
};

}  // namespace midp
