/*
 * Picks the routine's wrapping and saturating kernels for the Q15 filter with 16-bit output.
 */
#include "demod/dsp/RC_FirFilter16.h"

RC_FirFilter16::RC_FirFilter16(RC_Routine routine)
    : RC_FirFilterQ15<std::int16_t>(routine, RC_SelectFirKernel16(routine), RC_SelectFirKernel16Saturating(routine)) {}
