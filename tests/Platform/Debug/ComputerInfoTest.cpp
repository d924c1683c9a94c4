/*
 * Reads the Windows, memory and processor details of the machine the tests run on, so the checks
 * are ranges and agreement with another source, not fixed values.
 */
#include <gtest/gtest.h>

#include "Platform/Debug/ComputerInfo.h"
#include "Platform/Runtime/OsVersion.h"

TEST(ComputerInfo, ProductCarriesTheRunningBuild)
{
    Dbg::WindowsProduct product = Dbg::GetWindowsProduct();
    EXPECT_FALSE(product.productName.empty());
    EXPECT_EQ(product.build, std::to_wstring(Rtl::OsVersion().build));
}

TEST(ComputerInfo, MemoryFiguresAreInRange)
{
    Dbg::MemoryInfo memory;
    ASSERT_TRUE(Dbg::GetMemoryInfo(memory));
    EXPECT_GT(memory.totalPhysicalMiB, 0u);
    // Both figures are percentages, so 100 is the highest valid value.
    EXPECT_LE(memory.physicalMemoryLoad, 100u);
    EXPECT_LE(memory.swapFileUsage, 100u);
}

TEST(ComputerInfo, ProcessorFrequencyIsMeasured)
{
    Dbg::ProcessorInfo cpu;
    // Without a recorded processor name there is nothing to check, so the test is skipped, not
    // failed.
    if (!Dbg::GetProcessorInfo(cpu))
        GTEST_SKIP() << "no processor name recorded on this system";
    EXPECT_FALSE(cpu.name.empty());
    EXPECT_GT(cpu.rawFreqMHz, 100u);
    EXPECT_GT(cpu.normFreqMHz, 0u);
}
