// Timings of the median family beside libvips, filled in with the family.
