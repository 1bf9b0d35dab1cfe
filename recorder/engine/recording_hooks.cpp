#include "recorder/engine/recording_hooks.h"

