#include "../morphos.h"
