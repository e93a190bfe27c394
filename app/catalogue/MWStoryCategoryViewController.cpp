#include "app/catalogue/MWStoryCategoryViewController.h"

MWStoryCategoryViewController::MWStoryCategoryViewController() {
    setTabBarStyle(TabBarStyleTabButtons);
}
