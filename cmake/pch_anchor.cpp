// The translation unit a shared precompiled header is built for; the targets
// that reuse it compile nothing of this file.
