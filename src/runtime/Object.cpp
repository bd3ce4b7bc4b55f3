/*
 * Gives class descriptors their names, each call making a new String.
 */
#include "runtime/Object.h"

#include "runtime/String.h"
#include "runtime/array.h"

namespace midp {

String* NamedClass::getName() { return new String(name_); }

String* ArrayClass::getName() { return new String("["); }

}  // namespace midp
