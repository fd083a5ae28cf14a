#pragma once
// What the pack's shared libraries show to programs built on them. Their
// objects are compiled with hidden visibility, so a class, function or
// variable of the installed headers is part of the libraries' interface only
// when it carries VARNEXA_API; everything else stays inside the library that
// holds it, where calls to it bind at link time and no program can come to
// depend on it.
//
// It lives in the lowest layer, so that every installed header, the run-time
// layer's own included, can use it.
//
// VARNEXA_INTERNAL_API marks the few names of the imaging core that the
// widget library (libvarnexa-widgets.so, which links libvarnexa.so like any
// program) calls although they are no part of the interface: the routines
// that install its hooks at start-up, and what else of the core it cannot do
// without. They are exported, but a program built on the pack has no use for
// them.
//
// The standard attribute syntax, so the macro may stand before a
// declaration's other attributes or after `class` next to alignas.
#if defined(__GNUC__) || defined(__clang__)
#define VARNEXA_API [[gnu::visibility("default")]]
#define VARNEXA_INTERNAL_API [[gnu::visibility("default")]]
#else
#define VARNEXA_API
#define VARNEXA_INTERNAL_API
#endif
