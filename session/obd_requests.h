#pragma once
// The generic OBD-II requests of the session thread: each asks every unit
// through the link, writes what they gave into session.obd and answers 0, or
// 1 with the reason in session.obd.failure when no unit gave it, or -1 when
// the car no longer answers at all.

#include "link/obd/obd_link.h"
#include "record/diag_session.h"

namespace hd {

using ObdService = int (*)(obd::ObdLink&, DiagSession&);

ObdConnection obdConnection(const obd::DetectedLink& detected);

int readObdSupportedPids(obd::ObdLink& link, DiagSession& session);
// The PIDs handed over with the request (inputs.obdPids).
int readObdValues(obd::ObdLink& link, DiagSession& session);
int readObdCodes(obd::ObdLink& link, DiagSession& session);
int clearObdCodes(obd::ObdLink& link, DiagSession& session);
int readObdFreezeFrame(obd::ObdLink& link, DiagSession& session);
int readObdReadiness(obd::ObdLink& link, DiagSession& session);
int readObdVehicleInfo(obd::ObdLink& link, DiagSession& session);
int readObdTestResults(obd::ObdLink& link, DiagSession& session);

}  // namespace hd
