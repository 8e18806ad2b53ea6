"""Lets the stand-in utilities in bin/ share the helpers of wing_assets/."""

import os
import sys

HERE = os.path.dirname(os.path.realpath(__file__))
ASSETS = os.path.join(os.path.dirname(HERE), "wing_assets")
if ASSETS not in sys.path:
    sys.path.insert(0, ASSETS)
