/*
 * Defines the single process-wide hub that notifications and scenes share.
 */
#include "signals/global.h"

Global g_global;
