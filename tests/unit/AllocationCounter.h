#pragma once
// What the code under test asks of operator new while an AllocationCounter is
// alive: a reader that is handed a few hundred bytes claiming gigabytes must
// refuse them without asking for the gigabytes. (The unit tests' global
// operator new and delete are replaced for it, in AllocationCounter.cpp;
// allocations of over-aligned types are not counted.)
#include <cstddef>

class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;

  // Every byte asked for since the counter was made (freed or not), and the
  // largest single request.
  std::size_t Bytes() const;
  std::size_t Largest() const;
};
