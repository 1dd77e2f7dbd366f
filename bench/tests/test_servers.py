import unittest

from bench import servers

# The command lines of the Xwayland that mutter 43 and kwin_wayland 5.27
# started here.
MUTTER = ["/usr/bin/Xwayland", ":0", "-rootless", "-noreset", "-accessx", "-core", "-auth",
          "/tmp/run/.mutter-Xwaylandauth.96O2Z3", "-listenfd", "4", "-listenfd", "5", "-displayfd", "6", "-initfd", "7"]
KWIN = ["/usr/bin/Xwayland", ":12", "-listenfd", "30", "-listenfd", "31", "-displayfd", "22", "-rootless", "-wm", "25"]


class XwaylandDisplay(unittest.TestCase):
    def test_the_display_and_its_authority_are_read_from_xwaylands_command_line(self):
        cases = [("mutter's", MUTTER, (":0", "/tmp/run/.mutter-Xwaylandauth.96O2Z3")),
                 ("kwin's, without an authority file", KWIN, (":12", None)),
                 ("not Xwayland", ["mutter", "--wayland", ":0"], None),
                 ("no display named", ["Xwayland", "-rootless", "-displayfd", "6"], None),
                 ("a display that is not a number", ["Xwayland", ":x"], None),
                 ("-auth as the last word", ["Xwayland", ":3", "-auth"], (":3", None)),
                 ("nothing", [], None)]
        for name, argv, want in cases:
            with self.subTest(name):
                self.assertEqual(servers.xwayland_display_of(argv), want)


if __name__ == "__main__":
    unittest.main()
