#pragma once
// Constants-only bases of the game classes. The classes derive from them for their shared
// constants alone: they carry no state and no operations beyond a virtual destructor.

class ConstantsAggregate {
 public:
  virtual ~ConstantsAggregate() = default;
};

// The aggregate of the simulation state and the game-event tracker.
class ConstantsAggregateB {
 public:
  virtual ~ConstantsAggregateB() = default;
};

// The second base of the room classes.
class ConstantsPairC {
 public:
  virtual ~ConstantsPairC() = default;
};

class ConstantsInterfaceC2 {
 public:
  virtual ~ConstantsInterfaceC2() = default;
};
