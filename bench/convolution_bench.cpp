// Timings of the convolution family beside libvips, filled in with the family.
