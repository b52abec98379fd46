// Loses one allocation on purpose: the sanitized build's test wrapper must
// still fail on it once it has run the program again with full stacks.
#include <cstdio>

namespace {
int* volatile kept = nullptr;

[[gnu::noinline]] void loseOne()
{
    kept = new int[4]{1, 2, 3, 4};
    kept = nullptr;
}
} // namespace

int main()
{
    loseOne();
    std::puts("one allocation lost");
    return 0;
}
