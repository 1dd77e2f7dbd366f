"""Tests of the bench's own Python (python3 -m unittest discover -s bench/tests -t .)."""
