"""Lets the tests of the training programs import them as the programs do (from training/)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
