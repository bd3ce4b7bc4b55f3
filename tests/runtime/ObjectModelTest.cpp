/*
 * Checks the counted object model: objects start with a count of zero, gain and lose references
 * through free functions or ReferenceCountedPointer, and delete themselves on the last release.
 * Tracked reports its deletion through a counter owned by the case, while Counting records how
 * many references were ever given, which the current count alone cannot show. On that base the
 * cases cover assignment order, moves, shared counts through interfaces, class descriptors and
 * releases from several threads.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "runtime/Object.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"

using namespace midp;

namespace {

// Counts its deletions; can keep another object alive through a smart pointer.
class Tracked : public Object {
 public:
  // The counter is borrowed and must still exist when the last reference goes, because the
  // destructor writes to it.
  explicit Tracked(int* deaths) : deaths_(deaths) {}
  ~Tracked() override { ++*deaths_; }
  // Each call makes a descriptor that nobody holds yet, so the caller has to put it in a counted
  // pointer or it leaks.
  Class* getClass() override { return new NamedClass("game.Tracked"); }
  ReferenceCountedPointer<Tracked> next;

 private:
  int* deaths_;
};

class Task : public Runnable {
 public:
  explicit Task(int* runs) : runs_(runs) {}
  Class* getClass() override { return nullptr; }
  void run() override { ++*runs_; }

 private:
  int* runs_;
};

// Counts the references it is given.
class Counting : public Object {
 public:
  Class* getClass() override { return nullptr; }
  void addRef() override {
    ++given;
    Object::addRef();
  }
  int given = 0;
};

ReferenceCountedPointer<Object> makeAsBase(Counting** made) {
  // Returning local as a base pointer moves it, so its reference passes to the result. The raw
  // address given out through made stays valid only while the caller keeps that result.
  ReferenceCountedPointer<Counting> local(new Counting());
  *made = local.get();
  return local;
}

}  // namespace

TEST(ObjectModel, NullSafeReferenceFunctions) {
  addReference(nullptr);
  EXPECT_FALSE(releaseReference(nullptr));
}

TEST(ObjectModel, LastReleaseDeletesAndReportsIt) {
  int deaths = 0;
  // A new object belongs to nobody until the first addReference, which is why its count is 0.
  Tracked* t = new Tracked(&deaths);
  EXPECT_EQ(0, t->getRefCount());
  addReference(t);
  addReference(t);
  EXPECT_FALSE(releaseReference(t));
  // Reading through t is still allowed here, as one of the two references remains. After the next
  // release t points to a deleted object.
  EXPECT_EQ(1, t->getRefCount());
  EXPECT_EQ(0, deaths);
  EXPECT_TRUE(releaseReference(t));
  EXPECT_EQ(1, deaths);
}

TEST(ObjectModel, SmartPointerCopyAndSelfAssignment) {
  int deaths = 0;
  Tracked* t = new Tracked(&deaths);
  ReferenceCountedPointer<Tracked> a(t);
  {
    ReferenceCountedPointer<Tracked> b(a);
    EXPECT_EQ(2, t->getRefCount());
    b = t;  // the held pointer: no change
    EXPECT_EQ(2, t->getRefCount());
    ReferenceCountedPointer<Tracked>& same = b;
    // Going through the alias makes b assign itself. Releasing its reference without taking a new
    // one first would be wrong with a single holder.
    b = same;
    EXPECT_EQ(2, t->getRefCount());
  }
  EXPECT_EQ(1, t->getRefCount());
  EXPECT_TRUE(a == t);
  EXPECT_FALSE(a != t);
  EXPECT_FALSE(a == nullptr);
  a.reset();
  EXPECT_EQ(1, deaths);
  EXPECT_TRUE(a == nullptr);
}

TEST(ObjectModel, AssignmentTakesNewReferenceBeforeReleasingOld) {
  // The old object alone keeps the new one alive: releasing first would free it early.
  // Each assignment form gets the same case: from a raw pointer, a pointer of the same
  // type, and a pointer of a derived type converted to its base.
  auto check = [](auto holder, auto assignFromOldsMember) {
    // Outer is held by holder alone and inner by outer->next alone. The assignment takes inner to
    // 2, then drops outer, whose destructor releases next and brings inner back to 1. In the
    // opposite order inner would reach 0 and be deleted before holder could take it.
    int deaths = 0;
    Tracked* outer = new Tracked(&deaths);
    Tracked* inner = new Tracked(&deaths);
    outer->next = inner;
    holder = outer;
    assignFromOldsMember(holder, outer);
    EXPECT_EQ(1, deaths);  // outer went
    EXPECT_EQ(1, inner->getRefCount());
    EXPECT_TRUE(holder.get() == inner);
    holder = nullptr;
    EXPECT_EQ(2, deaths);
  };
  {
    SCOPED_TRACE("raw pointer");
    // The raw address is read out of outer before the assignment starts, so holder has to take its
    // reference while outer still lives.
    check(ReferenceCountedPointer<Tracked>(), [](auto& p, Tracked* outer) { p = outer->next.get(); });
  }
  {
    SCOPED_TRACE("same type");
    check(ReferenceCountedPointer<Tracked>(), [](auto& p, Tracked* outer) { p = outer->next; });
  }
  {
    SCOPED_TRACE("derived to base");
    // Here the holder is a pointer to Object, so outer is also deleted through its base.
    check(ReferenceCountedPointer<Object>(), [](auto& p, Tracked* outer) { p = outer->next; });
  }
}

TEST(ObjectModel, SwapExchangesWithoutCountChanges) {
  int deaths = 0;
  ReferenceCountedPointer<Tracked> a(new Tracked(&deaths)), b(new Tracked(&deaths));
  Tracked* ra = a.get();
  Tracked* rb = b.get();
  // Only the addresses trade places. Each object keeps its single holder, so neither is at risk of
  // reaching zero.
  a.swap(b);
  EXPECT_EQ(rb, a.get());
  EXPECT_EQ(ra, b.get());
  EXPECT_EQ(1, ra->getRefCount());
  EXPECT_EQ(1, rb->getRefCount());
  EXPECT_EQ(0, deaths);
}

TEST(ObjectModel, InterfaceSharesTheOneObjectCount) {
  int runs = 0;
  Task* task = new Task(&runs);
  ReferenceCountedPointer<Runnable> r(task);
  // The cast gives the Object view of the same task. Both pointers work on one count, so the task
  // lives until both are gone.
  ReferenceCountedPointer<Object> o(static_cast<Object*>(task));
  EXPECT_EQ(2, task->getRefCount());
  r->run();
  EXPECT_EQ(1, runs);
}

TEST(ObjectModel, IdentityEqualsAndAddressHash) {
  int deaths = 0;
  ReferenceCountedPointer<Tracked> a(new Tracked(&deaths)), b(new Tracked(&deaths));
  EXPECT_TRUE(a->equals(a.get()));
  EXPECT_FALSE(a->equals(b.get()));
  EXPECT_FALSE(a->equals(nullptr));
  // Both objects are alive at once, so they cannot have the same address.
  EXPECT_NE(a->hashCode(), b->hashCode());
}

TEST(ObjectModel, EachGetClassIsANewDescriptor) {
  int deaths = 0;
  ReferenceCountedPointer<Tracked> t(new Tracked(&deaths));
  ReferenceCountedPointer<Class> c1(t->getClass()), c2(t->getClass());
  // Since equality is identity and each call makes a new descriptor, two descriptors of one class
  // are not equal; their names are.
  EXPECT_NE(c1.get(), c2.get());
  EXPECT_FALSE(c1->equals(c2.get()));
  EXPECT_EQ(c1.get(), c1->getClass());  // a descriptor describes itself
  ReferenceCountedPointer<String> n1(c1->getName()), n2(c2->getName());
  EXPECT_TRUE(n1->equals("game.Tracked"));
  EXPECT_TRUE(n1->equals(n2));
  // A NamedClass carries only a name and cannot create an instance.
  EXPECT_EQ(nullptr, c1->newInstance());
}

TEST(ObjectModel, StringDescriptorMakesEmptyStrings) {
  ReferenceCountedPointer<String> s(new String("x"));
  ReferenceCountedPointer<Class> c(s->getClass());
  ReferenceCountedPointer<String> name(c->getName());
  EXPECT_TRUE(name->equals("java.lang.String"));
  ReferenceCountedPointer<Object> made(c->newInstance());
  String* str = dynamic_cast<String*>(made.get());
  ASSERT_NE(nullptr, str);
  EXPECT_EQ(0, str->length());
  // The made string is not merely of length 0: it has no text at all.
  EXPECT_FALSE(str->hasText());
}

TEST(ObjectModel, StaticDescriptorSurvivesAnyReleases) {
  // A descriptor created at program start holds its own reference for the whole run.
  static NamedClass* group = [] {
    // The function-local static runs this once, at the first pass through the case.
    auto* d = new NamedClass("javax.microedition.m3g.Group");
    addReference(d);
    return d;
  }();
  // Each pass raises the count from 1 to 2 and back. Without the descriptor's own reference the
  // first pass would delete it and the second would use freed memory.
  for (int i = 0; i < 3; ++i) {
    ReferenceCountedPointer<Class> c(group);
  }
  EXPECT_EQ(1, group->getRefCount());
}

TEST(ObjectModel, ConcurrentReleasesDeleteExactlyOnce) {
  // Repeated because a race in the counting may not show in a single round.
  for (int round = 0; round < 20; ++round) {
    int deaths = 0;
    Tracked* shared = new Tracked(&deaths);
    // The temporary pointer used for filling is gone after this statement, so the eight elements
    // hold exactly eight references.
    std::vector<ReferenceCountedPointer<Tracked>> holders(8, ReferenceCountedPointer<Tracked>(shared));
    std::vector<std::thread> threads;
    for (auto& h : holders)
      threads.emplace_back([&h] {
        // Each thread copies and resets its own element, so the threads share only the object's
        // count, not a pointer.
        for (int i = 0; i < 1000; ++i) {
          ReferenceCountedPointer<Tracked> copy(h);
        }
        h.reset();
      });
    // The deletion happens on whichever thread releases last. Joining first makes it sound to read
    // deaths, a plain int, here.
    for (auto& t : threads) t.join();
    EXPECT_EQ(1, deaths);
  }
}

// A pointer to a derived object moved into a pointer to its base, or returned as one,
// hands its reference over: one reference given in all, the source left empty.
TEST(ObjectModel, MovingToABasePointerHandsTheReferenceOver) {
  Counting* made = nullptr;
  ReferenceCountedPointer<Object> returned = makeAsBase(&made);
  // A copy followed by a release would also end with a count of 1, but would have given 2
  // references.
  EXPECT_EQ(1, made->given);
  EXPECT_EQ(1, made->getRefCount());

  ReferenceCountedPointer<Counting> derived(new Counting());
  Counting* raw = derived.get();
  // The count itself cannot tell a move from a copy here, so the source is checked for null and
  // given for 1.
  ReferenceCountedPointer<Object> base(std::move(derived));
  EXPECT_EQ(nullptr, derived.get());
  EXPECT_EQ(raw, base.get());
  EXPECT_EQ(1, raw->given);
  EXPECT_EQ(1, raw->getRefCount());
}
