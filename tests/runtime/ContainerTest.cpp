/*
 * Checks the reference-counted vector and hash table: how they grow, what they find and when they
 * let elements go. The elements are small objects whose hash, equality or destruction the test
 * controls, so ownership shows up as reference counts and as a tally of deaths. The vector
 * compares by identity, the table by hash and then equals. The table keeps its keys in insertion
 * order and has a separate index array whose slots hold positions in that order, which lets the
 * tests check the probing slot by slot.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/Hashtable.h"
#include "runtime/String.h"
#include "runtime/VectorSE.h"

using namespace midp;

namespace {

// A key with a chosen hash, equal to keys of the same name.
class Key : public Object {
 public:
  // The hash is independent of the name, so a test can force two unequal keys into the same slot.
  Key(int64_t hash, std::string name) : hash_(hash), name_(std::move(name)) {}
  Class* getClass() override { return nullptr; }
  int64_t hashCode() override { return hash_; }
  bool equals(Object* o) override {
    // The cast gives null for a null or foreign object, so such a comparison is simply false.
    Key* k = dynamic_cast<Key*>(o);
    return k && k->name_ == name_;
  }

 private:
  int64_t hash_;
  std::string name_;
};

// Counts its own destruction in an int owned by the test, which must outlive each Item given its
// address.
class Item : public Object {
 public:
  explicit Item(int* deaths = nullptr) : deaths_(deaths) {}
  ~Item() override {
    if (deaths_) ++*deaths_;
  }
  Class* getClass() override { return nullptr; }

 private:
  int* deaths_;
};

// The virtual base leaves one Object, and so one reference count, in an object however it is
// reached.
class Listener : public virtual Object {
 public:
  virtual void notify() = 0;
};
class Counter : public Listener {
 public:
  Class* getClass() override { return nullptr; }
  void notify() override { ++count; }
  int count = 0;
};

}  // namespace

TEST(VectorSE, GrowsByTenFromTen) {
  VectorSE<Item> v;
  EXPECT_EQ(10, v.capacity());
  ReferenceCountedPointer<Item> it(new Item());
  struct {
    // adds is a running total, not a step: from 10 to 11 just one more element goes in.
    int adds, capacity;
  } steps[] = {{10, 10}, {11, 20}, {20, 20}, {21, 30}};
  int added = 0;
  for (auto step : steps) {
    while (added < step.adds) v.addElement(it.get()), ++added;
    EXPECT_EQ(step.capacity, v.capacity()) << "after " << step.adds;
  }
  EXPECT_EQ(21, v.size());
  // 21 vector slots hold the same item, plus the test's own pointer.
  EXPECT_EQ(22, it->getRefCount());
  v.removeAllElements();
  // Emptying releases the elements but keeps the storage.
  EXPECT_EQ(30, v.capacity());
  EXPECT_EQ(0, v.size());
  EXPECT_EQ(1, it->getRefCount());
  VectorSE<Item> sized(3);
  EXPECT_EQ(3, sized.capacity());
}

TEST(VectorSE, RemovalAndIdentity) {
  int deaths = 0;
  VectorSE<Item> v;
  // Held by the vector alone, so a reaches count 2 and b count 1, and removals can destroy them.
  Item* a = new Item(&deaths);
  Item* b = new Item(&deaths);
  v.addElement(a);
  v.addElement(b);
  v.addElement(a);
  ReferenceCountedPointer<Item> stranger(new Item(&deaths));
  EXPECT_FALSE(v.removeElement(stranger.get()));
  EXPECT_EQ(3, v.size());
  EXPECT_TRUE(v.removeElement(a));  // the first occurrence only
  EXPECT_EQ(b, v.elementAt(0));
  EXPECT_EQ(a, v.elementAt(1));
  EXPECT_EQ(1, v.indexOf(a));
  EXPECT_EQ(-1, v.indexOf(a, 2));
  // Slot 0 already holds b with count 1, so releasing the old element before taking the new one
  // would destroy it.
  v.setElementAt(b, 0);  // the same object again stays alive
  EXPECT_EQ(1, b->getRefCount());
  v.removeElementAt(0);  // b's last reference
  EXPECT_EQ(1, deaths);
  EXPECT_EQ(1, v.size());

  // Identity, not equals: an equal but distinct String is not found.
  VectorSE<String> names;
  names.addElement(new String("x"));
  ReferenceCountedPointer<String> other(new String("x"));
  EXPECT_EQ(-1, names.indexOf(other.get()));
  // Null elements are allowed.
  names.addElement(nullptr);
  EXPECT_EQ(1, names.indexOf(nullptr));
}

TEST(VectorSE, CopyIntoAndDestruction) {
  int deaths = 0;
  {
    VectorSE<Item> v;
    for (int i = 0; i < 4; ++i) v.addElement(new Item(&deaths));
    // Shorter than the vector, so the copy has to stop after two of the four elements.
    array<Item*> shortArray(2);
    v.copyInto(shortArray);
    EXPECT_EQ(v.elementAt(1), shortArray[1]);
    EXPECT_EQ(1, shortArray[1]->getRefCount());  // no references taken
  }
  // The vector held the only reference to each item, so all four die with it.
  EXPECT_EQ(4, deaths);
}

TEST(VectorSE, InterfaceElementsShareTheObjectCount) {
  Counter* c = new Counter();
  // Counted through the interface pointer here and read through Counter below; both must reach the
  // same count.
  ReferenceCountedPointer<Listener> hold(c);
  VectorSE<Listener> listeners;
  listeners.addElement(c);
  EXPECT_EQ(2, c->getRefCount());
  listeners.elementAt(0)->notify();
  EXPECT_EQ(1, c->count);
  Stack<Listener> stack;
  ReferenceCountedPointer<Class> d(stack.getClass());
  ReferenceCountedPointer<String> name(d->getName());
  EXPECT_TRUE(name->equals("java.util.Stack"));
  ReferenceCountedPointer<Class> vd(listeners.getClass());
  ReferenceCountedPointer<String> vname(vd->getName());
  EXPECT_TRUE(vname->equals("java.util.Vector"));
  // The vector's class object can be named but gives no instance.
  EXPECT_EQ(nullptr, vd->newInstance());
}

TEST(Hashtable, GrowsTo2nPlus1AtThreeQuartersFull) {
  Hashtable<Key, Item> table(11);
  std::vector<ReferenceCountedPointer<Key>> keys;
  // 7 shares no factor with 11, 23 or 47, so the keys present at each size have different home
  // slots and growth is tested without collisions.
  for (int i = 0; i < 19; ++i) keys.emplace_back(new Key(i * 7, "k" + std::to_string(i)));
  ReferenceCountedPointer<Item> item(new Item());
  // The ninth put finds 8 * 100 / 11 = 72 percent in use, below the threshold, so the length stays
  // 11.
  for (int i = 0; i < 9; ++i) table.put(keys[i].get(), item.get());
  EXPECT_EQ(11, table.getIndex().length);
  table.put(keys[9].get(), item.get());  // 9*100/11 = 81
  EXPECT_EQ(23, table.getIndex().length);
  // The last of these finds 17 * 100 / 23 = 73 percent in use, again just below the threshold.
  for (int i = 10; i < 18; ++i) table.put(keys[i].get(), item.get());
  EXPECT_EQ(23, table.getIndex().length);
  table.put(keys[18].get(), item.get());  // 18*100/23 = 78
  EXPECT_EQ(47, table.getIndex().length);
  // Keys stay in insertion order, every one still found.
  for (int i = 0; i < 19; ++i) {
    EXPECT_EQ(keys[i].get(), table.keys().elementAt(i));
    EXPECT_TRUE(table.containsKey(keys[i].get()));
  }
  // Replacing by an equal key neither grows nor adds.
  ReferenceCountedPointer<Key> equal(new Key(0, "k0"));
  ReferenceCountedPointer<Item> other(new Item());
  table.put(equal.get(), other.get());
  EXPECT_EQ(19, table.size());
  EXPECT_EQ(other.get(), table.get(keys[0].get()));
  EXPECT_EQ(keys[0].get(), table.keys().elementAt(0));  // the stored key stays
  // The item had 19 table references and the test's own, 20 in all, less the one replaced.
  EXPECT_EQ(19, item->getRefCount());                   // one value replaced
}

TEST(Hashtable, CollisionsProbeForwardAndWrap) {
  Hashtable<Key, Item> table(11);
  // With 11 slots, hashes 10 and 21 share home slot 10, the last one, so probing has to wrap.
  ReferenceCountedPointer<Key> a(new Key(10, "a")), b(new Key(10, "b")), c(new Key(21, "c"));
  ReferenceCountedPointer<Key> absent(new Key(10, "zz"));
  ReferenceCountedPointer<Item> ia(new Item()), ib(new Item()), ic(new Item());
  table.put(a.get(), ia.get());
  table.put(b.get(), ib.get());  // same hash, not equal: next slot, wrapping to 0
  table.put(c.get(), ic.get());  // home slot 10 taken, 0 taken: slot 1
  // The index holds entry numbers in insertion order: 0 is a, 1 is b and 2 is c.
  const array<int32_t>& index = table.getIndex();
  EXPECT_EQ(0, index[10]);
  EXPECT_EQ(1, index[0]);
  EXPECT_EQ(2, index[1]);
  EXPECT_EQ(ia.get(), table.get(a.get()));
  EXPECT_EQ(ib.get(), table.get(b.get()));
  EXPECT_EQ(ic.get(), table.get(c.get()));
  // The absent key also has hash 10 and meets a, b and c in turn, so the miss rests on equals and
  // not on the hash alone.
  EXPECT_EQ(nullptr, table.get(absent.get()));
  EXPECT_FALSE(table.containsKey(absent.get()));
  // A negative hash uses its low 31 bits: home slot 0x7FFFFFFF % 11 = 1 is taken, so slot 2.
  ReferenceCountedPointer<Key> neg(new Key(-1, "neg"));
  table.put(neg.get(), ia.get());
  EXPECT_EQ(3, index[2]);
}

TEST(Hashtable, StringKeysAndReferences) {
  int deaths = 0;
  {
    Hashtable<String, Item> table(11);
    // The key and value are handed over with no other owner, so the table's references alone keep
    // them alive.
    table.put(new String("alpha"), new Item(&deaths));
    table.put(new String("beta"), new Item(&deaths));
    ReferenceCountedPointer<String> probe(new String("alpha"));
    EXPECT_NE(nullptr, table.get(probe.get()));
    EXPECT_EQ(nullptr, table.get(new String("gamma")));  // a count-0 key is freed by get
    table.put(new String("alpha"), new Item(&deaths));   // replaces: the old value and the unused key go
    EXPECT_EQ(1, deaths);
    EXPECT_EQ(2, table.size());
  }
  // One value died when it was replaced, and the two still stored die with the table.
  EXPECT_EQ(3, deaths);
}
