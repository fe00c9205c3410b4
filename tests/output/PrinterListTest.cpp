#include <gtest/gtest.h>

#include "output/OutputChannels.h"
#include "output/print/PrinterList.h"

// A print system that does not answer (or is still busy with an earlier
// read) leaves the destination lists as they were, instead of emptying them.
TEST(PrinterList, NamesStayWhenThePrintSystemDoesNotAnswer)
{
    int reads = 0;
    PrinterList list([&reads]() -> QStringList {
        if (++reads == 2)
            throw OutputTimeout("O sistema de impressão não respondeu em 5 s.");
        return { QStringLiteral("Cozinha"), QStringLiteral("Caixa") };
    });
    EXPECT_TRUE(list.refresh());
    EXPECT_FALSE(list.refresh());
    EXPECT_EQ(list.names(), (QStringList { QStringLiteral("Cozinha"), QStringLiteral("Caixa") }));
    EXPECT_FALSE(list.refresh()) << "the same names again are no change";
}
