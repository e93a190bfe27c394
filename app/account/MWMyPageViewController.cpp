#include "app/account/MWMyPageViewController.h"

MWMyPageViewController::MWMyPageViewController() {
    setTabBarStyle(TabBarStyleTabButtons);
}
