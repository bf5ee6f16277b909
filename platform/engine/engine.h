#pragma once
// The engine layer in one include: scene graph, behaviours, frame loop, routines, time,
// input, random, settings, config assets, scenes and the application.

#include "platform/engine/app.h"
#include "platform/engine/app_hooks.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/component.h"
#include "platform/engine/config_assets.h"
#include "platform/engine/contact.h"
#include "platform/engine/handle.h"
#include "platform/engine/input.h"
#include "platform/engine/math.h"
#include "platform/engine/node.h"
#include "platform/engine/random.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings.h"
#include "platform/engine/system.h"
#include "platform/engine/template.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
