#!/usr/bin/env python3
"""Tests of scripts/check-include-layers on small trees made in a temporary folder.

Each case writes a few files (a file's text is the list of what it includes) and, when it has one, the list
of upward includes, runs the checker on that tree and compares its exit status, and the lines it must (and
must not) print.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-include-layers")
LIST = "scripts/include-layers-upward.txt"


def includes(*targets):
    return "".join(f'#include "{t}"\n' for t in targets)


class CheckerRun:
    """A fake tree in a temporary folder, made a git repository when git is there (as a clone is)."""

    def __init__(self, files, upward=None):
        self.root = tempfile.mkdtemp(prefix="include-layers-")
        for path, text in files.items():
            self.write(path, text)
        if upward is not None:
            self.write(LIST, "# upward includes\n" + "".join(line + "\n" for line in upward))
        if shutil.which("git"):
            subprocess.run(["git", "init", "-q", self.root], check=True)
            subprocess.run(["git", "-C", self.root, "add", "-A"], check=True)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

    def read(self, path):
        with open(os.path.join(self.root, path), encoding="utf-8") as f:
            return f.read()

    def run(self, *options):
        done = subprocess.run([sys.executable, CHECKER, *options, self.root], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


# name, files, upward list (None: no list file), exit status, lines printed, lines not printed
CASES = [
    ("header going up a floor, listed",
     {"app/player/MWPlayer.h": includes("app/home/MWHome.h"), "app/home/MWHome.h": ""},
     ["app/player/MWPlayer.h -> app/home/MWHome.h"],
     0, ["upward includes left: 1", "  player -> home: 1", "include layering: ok"], []),
    (".cpp going up a floor, listed",
     {"app/statistics/MWStat.cpp": includes("app/account/MWAccount.h"), "app/account/MWAccount.h": ""},
     ["app/statistics/MWStat.cpp -> app/account/MWAccount.h"],
     0, ["  statistics -> account: 1"], []),
    ("header going up a floor, not listed",
     {"app/player/MWPlayer.h": includes("app/home/MWHome.h"), "app/home/MWHome.h": ""},
     None,
     1, ['app/player/MWPlayer.h: includes "app/home/MWHome.h": goes up from floor player to floor home'], []),
    (".cpp going up a floor, not listed beside a listed one",
     {"app/catalogue/MWCategory.cpp": includes("app/account/MWAccount.h", "app/shell/MWIPhoneStartEngine.h"),
      "app/account/MWAccount.h": "", "app/shell/MWIPhoneStartEngine.h": ""},
     ["app/catalogue/MWCategory.cpp -> app/account/MWAccount.h"],
     1, ['app/catalogue/MWCategory.cpp: includes "app/shell/MWIPhoneStartEngine.h": goes up from floor '
         'catalogue to floor root', "include layering: 2 problem(s)"],
     ['app/catalogue/MWCategory.cpp: includes "app/account/MWAccount.h"']),
    ("listed include that is gone",
     {"app/player/MWPlayer.cpp": includes("app/player/MWPlayer.h"), "app/player/MWPlayer.h": ""},
     ["app/player/MWPlayer.cpp -> app/home/MWHome.h"],
     1, [LIST + ':2: "app/player/MWPlayer.cpp -> app/home/MWHome.h" no longer occurs as an upward include: '
         'remove this line'], []),
    ("listed include that now goes down",
     {"app/home/MWHome.cpp": includes("app/player/MWPlayer.h"), "app/player/MWPlayer.h": ""},
     ["app/home/MWHome.cpp -> app/player/MWPlayer.h"],
     1, ["remove this line"], []),
    ("listed twice, or not an include",
     {"app/player/MWPlayer.h": includes("app/home/MWHome.h"), "app/home/MWHome.h": ""},
     ["app/player/MWPlayer.h -> app/home/MWHome.h", "app/player/MWPlayer.h -> app/home/MWHome.h",
      "app/player/MWPlayer.h app/home/MWHome.h"],
     1, ["is listed twice: remove this line", 'is not "including/file -> included/file"'], []),
    ("tests and test support include their floor, the floors below, platform/ and testing/",
     {"app/home/MWHomeTest.cpp": includes("app/home/MWHome.h", "app/player/PlayerTestSupport.h",
                                          "app/foundation/MWUtility.h", "platform/ui/View.h",
                                          "testing/support/ManualClock.h"),
      "app/foundation/FoundationTestSupport.h": includes("testing/support/ManualClock.h"),
      "app/player/PlayerTestSupport.h": includes("app/statistics/MWStat.h", "app/kit/MWBaseViewController.h"),
      "app/home/MWHome.h": includes("app/player/PlayerTestSupport.h"),
      "platform/core/ClockTest.cpp": includes("testing/support/ManualClock.h")},
     None,
     0, ["upward includes left: 0", "include layering: ok"], []),
    ("tests and test support outside wired/ going up a floor, which no list lifts",
     {"app/statistics/MWStatTest.cpp": includes("app/driver/CommandMode.h", "app/home/MWHome.h"),
      "app/kit/KitTestSupport.h": includes("app/shell/MWAppDelegate.h"),
      "app/foundation/FoundationTestSupport.h": includes("app/library/MWDownloads.h")},
     ["app/statistics/MWStatTest.cpp -> app/home/MWHome.h"],
     1, ['app/statistics/MWStatTest.cpp: includes "app/driver/CommandMode.h": a test goes up from floor '
         "statistics to floor driver: a test that drives a floor above its own goes in app/statistics/wired/",
         'app/statistics/MWStatTest.cpp: includes "app/home/MWHome.h": a test goes up from floor statistics',
         'app/kit/KitTestSupport.h: includes "app/shell/MWAppDelegate.h": a test goes up from floor kit to '
         "floor root", "goes in app/kit/wired/",
         "app/foundation headers include only platform/ and app/foundation",
         LIST + ':2: "app/statistics/MWStatTest.cpp -> app/home/MWHome.h" no longer occurs',
         "upward includes left: 0"],
     []),
    ("tests and test support in a floor's wired/ folder include any floor",
     {"app/statistics/wired/MWStatTest.cpp": includes("app/driver/CommandMode.h", "app/home/MWHome.h",
                                                      "app/kit/wired/KitTestSupport.h"),
      "app/kit/wired/KitTestSupport.h": includes("app/shell/MWAppDelegate.h", "app/driver/Tour.h"),
      "app/foundation/wired/FoundationTestSupport.h": includes("app/shell/MWAppDelegate.h",
                                                               "testing/support/ManualClock.h"),
      "app/shell/MWAppWiringTest.cpp": includes("app/kit/wired/KitTestSupport.h"),
      "app/driver/CommandModeTest.cpp": includes("app/statistics/wired/MWStatTest.h")},
     None,
     0, ["upward includes left: 0", "include layering: ok"], []),
    ("only wired/ files and the root's and driver's tests include a wired/ file",
     {"app/home/MWHomeTest.cpp": includes("app/player/wired/PlayerTestSupport.h"),
      "app/home/MWHome.cpp": includes("app/player/wired/PlayerTestSupport.h"),
      "app/shell/MWAppDelegate.cpp": includes("app/player/wired/PlayerTestSupport.h"),
      "app/player/wired/PlayerTestSupport.h": ""},
     None,
     1, ['app/home/MWHomeTest.cpp: includes "app/player/wired/PlayerTestSupport.h": only a wired/ file or a '
         "test of the root or driver includes a wired/ file",
         'app/home/MWHome.cpp: includes "app/player/wired/PlayerTestSupport.h": only a wired/ file',
         'app/shell/MWAppDelegate.cpp: includes "app/player/wired/PlayerTestSupport.h": only a wired/ file',
         "include layering: 3 problem(s)"], []),
    ("includes within one folder",
     {"app/player/video/MWVideo.cpp": includes("app/player/MWPlayer.h", "MWVideo.h", "app/player/video/MWVideo.h"),
      "app/player/MWPlayer.h": includes("app/player/video/MWVideo.h"),
      "app/kit/base/MWBaseViewController.cpp": includes("app/kit/common/MWEmptyView.h"),
      "app/kit/common/MWEmptyView.cpp": includes("app/kit/base/MWBaseViewController.h"),
      "app/shell/tabbar/MWTabBarController.cpp": includes("app/shell/MWAppDelegate.h"),
      "app/shell/MWAppDelegate.cpp": includes("app/shell/tabbar/MWTabBarController.h"),
      "app/driver/CommandMode.cpp": includes("app/driver/Tour.h"),
      "app/driver/Tour.cpp": includes("app/driver/CommandMode.h"),
      "app/main.cpp": includes("app/driver/Tour.h", "app/driver/CommandMode.h")},
     None,
     0, ["upward includes left: 0"], []),
    ("includes going down every floor",
     {"app/main.cpp": includes("app/shell/MWAppDelegate.h"),
      "app/shell/MWAppDelegate.cpp": includes("app/settings/MWSettings.h", "app/newfeature/MWNew.h"),
      "app/newfeature/MWNew.cpp": includes("app/settings/MWSettings.h"),
      "app/contest/MWContest.cpp": includes("app/account/MWAccount.h", "app/recording/MWRecord.h",
                                            "app/home/MWHome.h"),
      "app/home/MWHome.cpp": includes("app/catalogue/MWCategory.h", "app/player/MWPlayer.h"),
      "app/player/MWPlayer.cpp": includes("app/statistics/MWStat.h", "app/kit/MWBaseViewController.h"),
      "app/kit/MWBaseViewController.cpp": includes("app/protocol/MWServant.h", "platform/ui/View.h"),
      "app/protocol/MWServant.cpp": includes("app/foundation/MWUtility.h"),
      "app/foundation/MWUtility.cpp": includes("platform/core/Json.h")},
     None,
     0, ["upward includes left: 0"], []),
    ("a folder the order does not name sits above the named features",
     {"app/player/MWPlayer.cpp": includes("app/newfeature/MWNew.h")},
     None,
     1, ["goes up from floor player to floor newfeature"], []),
    ("foundation and protocol .cpp files keep the floor order",
     {"app/foundation/MWUtility.cpp": includes("app/protocol/MWServant.h"),
      "app/protocol/MWServant.cpp": includes("app/kit/base/MWBaseViewController.h")},
     None,
     1, ["goes up from floor foundation to floor protocol", "goes up from floor protocol to floor kit"], []),
    ("foundation and protocol headers: a rule of their own that no list lifts",
     {"app/foundation/MWUtility.h": includes("app/protocol/MWServant.h"),
      "app/protocol/MWServant.h": includes("app/player/MWPlayer.h")},
     ["app/foundation/MWUtility.h -> app/protocol/MWServant.h"],
     1, ['app/foundation/MWUtility.h: includes "app/protocol/MWServant.h": app/foundation headers include only '
         "platform/ and app/foundation",
         "app/protocol headers include only platform/ and app/foundation and app/protocol",
         "remove this line"], []),
    ("the driver sits on top of the root",
     {"app/shell/MWScreenHandOffs.cpp": includes("app/driver/CommandMode.h", "app/driver/Crawler.h")},
     None,
     1, ["goes up from floor root to floor driver", "  root -> driver: 2"], []),
    ("platform layers",
     {"platform/core/Json.h": includes("platform/net/Http.h"),
      "platform/ui/View.cpp": includes("app/kit/MWEmptyView.h", "platform/core/Json.h"),
      "platform/net/Http.cpp": includes("testing/support/ManualClock.h")},
     None,
     1, ["platform/core may include only platform/core and itself", "platform never includes app",
         "platform includes testing/support/ from tests only"], []),
    ("listed header includes that form a cycle",
     {"app/player/MWPlayer.h": includes("app/home/MWHome.h"),
      "app/home/MWHome.h": includes("app/player/MWPlayer.h")},
     ["app/player/MWPlayer.h -> app/home/MWHome.h"],
     1, ["header includes between app folders form a cycle: home -> player -> home"], []),
]

# Both of the kit's folders.
for kit in ("app/kit/base", "app/kit/common"):
    CASES += [
        (f"features include the kit at {kit}",
         {"app/home/MWHome.cpp": includes(f"{kit}/MWBaseViewController.h"),
          "app/home/MWHome.h": includes(f"{kit}/MWBaseViewController.h"),
          f"{kit}/MWBaseViewController.cpp": includes("app/protocol/MWServant.h", "app/foundation/MWUtility.h")},
         None,
         0, ["upward includes left: 0"], []),
        (f"the kit at {kit} includes a feature",
         {f"{kit}/MWBaseViewController.cpp": includes("app/statistics/MWStat.h")},
         None,
         1, [f'{kit}/MWBaseViewController.cpp: includes "app/statistics/MWStat.h": goes up from floor kit to '
             "floor statistics"], []),
    ]


class CheckIncludeLayersTest(unittest.TestCase):
    def test_cases(self):
        for name, files, upward, status, printed, not_printed in CASES:
            with self.subTest(name):
                tree = CheckerRun(files, upward)
                try:
                    code, out = tree.run()
                finally:
                    tree.close()
                self.assertEqual(code, status, out)
                lines = out.splitlines()
                for line in printed:
                    self.assertTrue(any(line in printed_line for printed_line in lines), f"{line!r} in:\n{out}")
                for line in not_printed:
                    self.assertFalse(any(line in printed_line for printed_line in lines), f"{line!r} in:\n{out}")

    def test_write_upward_rewrites_the_list_from_the_tree(self):
        files = {"app/player/MWPlayer.cpp": includes("app/shell/MWAppDelegate.h", "app/home/MWHome.h"),
                 "app/kit/MWStoryCell.h": includes("app/library/MWDownloads.h")}
        tree = CheckerRun(files, ["app/old/MWMoved.cpp -> app/shell/MWAppDelegate.h"])
        try:
            code, out = tree.run("--write-upward")
            self.assertEqual(code, 0, out)
            self.assertIn(f"wrote {LIST}: 3 line(s), 3 added, 1 removed", out)
            written = tree.read(LIST)
            self.assertTrue(written.startswith("#"), written)
            self.assertIn("may only shrink", written)
            entries = [line for line in written.splitlines() if line and not line.startswith("#")]
            self.assertEqual(entries, ["app/kit/MWStoryCell.h -> app/library/MWDownloads.h",
                                       "app/player/MWPlayer.cpp -> app/home/MWHome.h",
                                       "app/player/MWPlayer.cpp -> app/shell/MWAppDelegate.h"])
            code, out = tree.run()
            self.assertEqual(code, 0, out)
            self.assertIn(textwrap.dedent("""\
                upward includes left: 3
                  kit -> library: 1
                  player -> home: 1
                  player -> root: 1
                """), out)
        finally:
            tree.close()


if __name__ == "__main__":
    unittest.main()
