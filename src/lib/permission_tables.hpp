// The program's permission tables for calls of the shell's modules and plugins.
#pragma once

#include "ravik/acl.hpp"

namespace quvo {

ravik::PermissionTables permission_tables();

}  // namespace quvo
