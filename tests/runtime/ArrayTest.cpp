/*
 * Checks the shared array handle: what a fresh block holds, how copies share it and when its
 * elements die, then the helpers that search, fill and copy. Record and Wide count their live
 * instances in a static, so an element that leaks or is destroyed twice shows up as a wrong count.
 * Those counts outlive a test, so each test has to leave them at zero or reset them first.
 */
#include <gtest/gtest.h>

#include "runtime/Arrays.h"
#include "runtime/String.h"
#include "runtime/System.h"
#include "runtime/array.h"

using namespace midp;

namespace {

// The copy constructor counts too, since the destructor also runs for copies. The value 7 tells a
// constructed element from merely zeroed storage.
struct Record {
  Record() : value(7) { ++alive; }
  Record(const Record& o) : value(o.value) { ++alive; }
  ~Record() { --alive; }
  int value;
  static int alive;
};
int Record::alive = 0;

// The 64-byte alignment is stricter than ordinary heap blocks promise, so elements placed straight
// after the bookkeeping could miss it.
struct alignas(64) Wide {
  Wide() { ++alive; }
  ~Wide() { --alive; }
  float lanes[16] = {};
  static int alive;
};
int Wide::alive = 0;

class Slot : public Object {
 public:
  Class* getClass() override { return nullptr; }
};

}  // namespace

TEST(Array, NonPositiveLengthHasNoStorage) {
  // A negative length is stored as 0, not as -5.
  for (int n : {0, -5}) {
    array<int> a(n);
    EXPECT_EQ(0, a.length);
    EXPECT_TRUE(a.isSame(nullptr));
    EXPECT_FALSE(a.isNotSame(nullptr));
  }
  array<int> d;
  EXPECT_TRUE(d.isSame(nullptr));
}

TEST(Array, NewElementsStartEmpty) {
  array<int> ints(3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(0, ints[i]);
  array<bool> bools(2);
  EXPECT_FALSE(bools[0] || bools[1]);
  array<ReferenceCountedPointer<String>> strings(2);
  EXPECT_TRUE(strings[0] == nullptr && strings[1] == nullptr);
  array<array<int>> nested(2);
  EXPECT_TRUE(nested[0].isSame(nullptr) && nested[1].isSame(nullptr));
  array<Record> records(3);
  EXPECT_EQ(3, Record::alive);
  EXPECT_EQ(7, records[2].value);
}

TEST(Array, HandlesShareOneBlock) {
  // The first handle lives on the heap so that delete can end it while b still holds the block.
  array<int>* a = new array<int>(2);
  array<int> b;
  b = *a;
  b[0] = 42;
  EXPECT_EQ(42, (*a)[0]);
  array<int>& same = b;
  b = same;  // self-assignment keeps the block
  EXPECT_EQ(2, b.length);
  delete a;
  EXPECT_EQ(42, b[0]);
}

TEST(Array, LastHandleDestroysElementsByKind) {
  Record::alive = 0;
  {
    array<Record> r(4);
    array<Record> copy(r);
    EXPECT_EQ(4, Record::alive);
  }
  EXPECT_EQ(0, Record::alive);

  ReferenceCountedPointer<String> kept(new String("kept"));
  String* unheld = new String("unheld");
  // This reference by hand keeps the string alive until the array has taken its own.
  addReference(unheld);
  {
    array<ReferenceCountedPointer<String>> strings(2);
    strings[0] = kept;
    strings[1] = unheld;
    releaseReference(unheld);  // the array is now its only holder
    EXPECT_EQ(2, kept->getRefCount());
  }
  EXPECT_EQ(1, kept->getRefCount());  // unheld was freed (ASan would flag a leak otherwise)

  ReferenceCountedPointer<Slot> s(new Slot());
  {
    array<Slot*> plain(2);
    plain[0] = s.get();
    EXPECT_EQ(1, s->getRefCount());  // plain pointers take no reference
  }
  EXPECT_EQ(1, s->getRefCount());
}

// Elements share their allocation with the array's bookkeeping: each element type must
// still find its own alignment there, and the last handle must destroy exactly the
// elements it made, however the handles were copied and dropped.
TEST(Array, ElementsKeepTheirAlignmentAndLifetime) {
  Wide::alive = 0;
  {
    array<Wide> wide(3);
    EXPECT_EQ(3, Wide::alive);
    for (int i = 0; i < wide.length; ++i)
      EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(&wide[i]) % alignof(Wide)) << "element " << i;
    array<Wide> second = wide;
    // Dropping one of two handles destroys nothing: all three elements stay until second goes.
    wide = array<Wide>();
    // The last lane of the last element is the far end of the block, where a size computed too
    // small would show.
    second[2].lanes[15] = 5;
    EXPECT_EQ(3, Wide::alive);
    EXPECT_EQ(5, second[2].lanes[15]);
  }
  EXPECT_EQ(0, Wide::alive);
  array<double> doubles(1);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(doubles.getData()) % alignof(double));
  array<signed char> bytes(5);
  array<long double> longs(2);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(longs.getData()) % alignof(long double));
  longs[1] = 2.5L;
  EXPECT_EQ(2.5L, longs[1]);
  EXPECT_EQ(0, bytes[4]);
}

TEST(Array, NestedArraysFreeInnerBlocks) {
  // Two rows of three, each its own block: writing grid[0][1] leaves grid[1][1] at 0.
  array<array<int>> grid = Arrays::newIntArray2D(2, 3);
  ASSERT_EQ(2, grid.length);
  EXPECT_EQ(3, grid[0].length);
  grid[0][1] = 5;
  EXPECT_EQ(0, grid[1][1]);
  array<int> row = grid[0];
  grid = array<array<int>>();
  EXPECT_EQ(5, row[1]);  // an inner block outlives the outer array while held
  array<array<short>> shorts = Arrays::newShortArray2D(3, 2);
  Arrays::fill(shorts, 9);
  EXPECT_EQ(9, shorts[2][1]);
}

TEST(Array, WrapsAndCopiesConstantTables) {
  static int table[3] = {4, 5, 6};
  {
    // The handle uses the caller's storage without owning it, so the table must outlive it.
    array<int> wrapped(table, 3);
    EXPECT_EQ(3, wrapped.length);
    EXPECT_EQ(table, wrapped.getData());
  }
  EXPECT_EQ(5, table[1]);  // not freed
  // A null table gives an empty handle even though the length says 3.
  array<int> none(static_cast<int*>(nullptr), 3);
  EXPECT_TRUE(none.isSame(nullptr));

  static const short constants[3] = {1, -2, 3};
  array<short> copy = array<short>::copyOf(constants, 3);
  copy[1] = 10;
  EXPECT_EQ(-2, constants[1]);
  EXPECT_EQ(10, copy[1]);
  EXPECT_EQ(3, copy[2]);
}

TEST(Array, IndexOfFillAndArraycopy) {
  array<int> a(3);
  a[0] = 1;
  a[1] = 7;
  a[2] = 7;
  // The search includes its start index: in {1, 7, 7}, start 0 finds 1, start 2 finds 2, and start
  // 3, the length, finds nothing.
  EXPECT_EQ(1, Arrays::indexOf(7, a, 0));
  EXPECT_EQ(2, Arrays::indexOf(7, a, 2));
  EXPECT_EQ(-1, Arrays::indexOf(7, a, 3));
  array<signed char> bytes(4);
  Arrays::fill(bytes, -1);
  EXPECT_EQ(3, Arrays::indexOf(-1, bytes, 3));

  array<int> b(3);
  System::arraycopy(a, 1, b, 0, 0);
  EXPECT_EQ(0, b[0]);
  // Copies a[1] and a[2] to b[1] and b[2], giving {0, 7, 7}.
  System::arraycopy(a, 1, b, 1, 2);
  EXPECT_EQ(0, b[0]);
  EXPECT_EQ(7, b[1]);
  EXPECT_EQ(7, b[2]);
  Arrays::fill(b, 3);
  EXPECT_EQ(3, b[0] + b[1] - b[2]);

  int raw[4] = {1, 2, 3, 4};
  int out[4] = {};
  // For raw pointers the offsets and count are in elements and the last argument is the element
  // size: raw[1] to raw[3] land in out[0] to out[2], giving {2, 3, 4, 0}.
  System::arraycopy(raw, 1, out, 0, 3, static_cast<int32_t>(sizeof(int)));
  EXPECT_EQ(2, out[0]);
  EXPECT_EQ(4, out[2]);
  EXPECT_EQ(0, out[3]);
}

TEST(Array, PlaceObject) {
  // Objects on the stack work here because an array of plain pointers takes no references and so
  // never deletes them.
  Slot x, y, z;
  array<Slot*> slots(3);
  slots[1] = &x;
  // Already present after a free slot: -2, nothing stored.
  EXPECT_EQ(-2, Arrays::placeObject(&x, slots, static_cast<Slot*>(nullptr)));
  EXPECT_EQ(nullptr, slots[0]);
  // From {null, x, null}, y takes slot 0 and z slot 2; the array is then full and w gets -1.
  EXPECT_EQ(0, Arrays::placeObject(&y, slots, static_cast<Slot*>(nullptr)));
  EXPECT_EQ(&y, slots[0]);
  EXPECT_EQ(2, Arrays::placeObject(&z, slots, static_cast<Slot*>(nullptr)));
  Slot w;
  EXPECT_EQ(-1, Arrays::placeObject(&w, slots, static_cast<Slot*>(nullptr)));
  // Pointer search by identity.
  EXPECT_EQ(2, Arrays::indexOf(&z, slots, 0));
  EXPECT_EQ(-1, Arrays::indexOf(&w, slots, 0));
}

TEST(Array, DescriptorIsBracket) {
  array<int> a(1);
  ReferenceCountedPointer<Class> c(a.getClass());
  ReferenceCountedPointer<String> name(c->getName());
  // The name is a bare bracket without the element type, and such a class makes no instances.
  EXPECT_TRUE(name->equals("["));
  EXPECT_EQ(nullptr, c->newInstance());
}
