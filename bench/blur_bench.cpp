// Timings of the blur family beside libvips, filled in with the family.
