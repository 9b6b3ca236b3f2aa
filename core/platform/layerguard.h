#pragma once

// The pages see the workers through core's headers, which name no platform
// type. ui/ is compiled with TOLVA_UI_LAYER defined, so that a ui/ file that
// reaches this folder, directly or through a header of core/, fails to build.
#ifdef TOLVA_UI_LAYER
#error "a ui/ file includes core/platform/: reach it through a header of core/ that names no platform type"
#endif
