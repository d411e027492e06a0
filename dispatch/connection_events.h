#pragma once
// The rows of the event table that belong to connecting to a unit: the
// connection results and retries, the identification and function list that
// fill the function menu, the keep-alive and the lost link.

namespace hd {

class DispatchActions;

namespace connection_events {

void kw1281Connected(DispatchActions& actions);              // 180
void kwp2000Connected(DispatchActions& actions);             // 221
void connectionFailed(DispatchActions& actions);             // 220, 222
void kw1281IdentificationPartial(DispatchActions& actions);  // 154
void kw1281Identification(DispatchActions& actions);         // 179
void kw1281MoreIdentification(DispatchActions& actions);     // 177
void kwp2000Identification(DispatchActions& actions);        // 254
void functionList(DispatchActions& actions);                 // 230
void linkAlive(DispatchActions& actions);                    // 149
void linkLost(DispatchActions& actions);                     // 178, 231
void sessionStarted(DispatchActions& actions);               // 233

}  // namespace connection_events
}  // namespace hd
