/*
 * The counted pointer to Display is assigned and destroyed here, where Display is complete.
 */
#include "runtime/Displayable.h"

#include "runtime/Display.h"

namespace midp {

Displayable::~Displayable() = default;

Class* Displayable::getClass() { return new NamedClass("javax.microedition.lcdui.Displayable"); }

void Displayable::setDisplay(Display* display) { display_ = display; }

}  // namespace midp
