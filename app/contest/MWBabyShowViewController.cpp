#include "app/contest/MWBabyShowViewController.h"

MWBabyShowViewController::MWBabyShowViewController() {
    setTabBarStyle(TabBarStyleTabButtons);
}
