// Prints the unit the space estimate counts in on the disk that holds the
// folder argv[1]: the tests run it as a user without rights to the disk's
// device.

#include "diskusage.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    std::printf("%llu\n", static_cast<unsigned long long>(DiskUsage::ofFolder(QString::fromLocal8Bit(argv[1])).unit()));
    return 0;
}
