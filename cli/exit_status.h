// Exit statuses of the sub-commands, for scripts.
#pragma once

enum ExitStatus {
  kExitOk = 0,           // done; compare: the parameters are equal
  kExitDifferent = 1,    // compare: at least one word differs
  kExitNoHistory = 1,    // history: the store cannot be opened or read
  kExitUsage = 2,        // unknown option, missing argument, bad value
  kExitNoSensor = 3,     // no port, the port cannot be opened, or no sensor answers the line check
  kExitTimeout = 4,      // the sensor stopped answering (or answered wrongly) during the command
  kExitBadFile = 5,      // a file cannot be read, parsed or written
  kExitNotVerified = 6,  // send: the read-back differs from what was sent
};
