#include "app/catalogue/MWBook.h"

#include <gtest/gtest.h>

#include "app/foundation/MWDataManager.h"

namespace mwbook_test {

TEST(MWBookTest, ABookWithoutAnAgePlanReportsAllAgesAndKeepsIt) {
    MWDataManager::destroyInstance();
    MWBook book;
    EXPECT_EQ(book.ageID(), 99u);
    // Kept from the first read on, even when the all-ages plan of the data manager changes later.
    MWDataManager::shareInstance()->setAllAgeID(77);
    EXPECT_EQ(book.ageID(), 99u);
    MWBook planned;
    planned.setAgeID(3);
    EXPECT_EQ(planned.ageID(), 3u);
    MWDataManager::destroyInstance();
}

} // namespace mwbook_test
