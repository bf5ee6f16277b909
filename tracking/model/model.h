#pragma once
// The tracking data model in one include.
#include "tracking/model/containers.h"
#include "tracking/model/exceptions.h"
#include "tracking/model/issues.h"
#include "tracking/model/resources.h"
#include "tracking/model/types.h"
