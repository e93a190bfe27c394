#include "app/catalogue/MWBook.h"

uint32_t MWBook::ageID() {
    if (ageID_ == 0) {
        ageID_ = MWDataManager::shareInstance()->allAgeID();
    }
    return ageID_;
}
