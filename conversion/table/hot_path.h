#pragma once

// The cell loop is the hot path of a conversion: its body is asked to be inlined into the walk that calls
// it, where the field's length of 3 is known, however many walks one file instantiates. VARNOLT_HOT_LAMBDA
// asks the same of a lambda (after its parameters).
#if defined(__GNUC__)
#define VARNOLT_HOT_INLINE [[gnu::always_inline]] inline
#define VARNOLT_HOT_LAMBDA __attribute__((always_inline))
#else
#define VARNOLT_HOT_INLINE inline
#define VARNOLT_HOT_LAMBDA
#endif
