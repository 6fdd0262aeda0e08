// Puts a plane that can't get anywhere (upside down, wedged against another plane) back where it
// can fly again.
#pragma once

// Sets plane k upright and still at the centre of the clear cell nearest to its fuselage's cell:
// not a block, no other plane's fuselage near the centre, and nothing touching the plane once
// it is there. The search goes out ring by ring over the whole grid; should every cell fail the
// last test, the plane goes to the nearest one that passed the others.
void putPlaneBack(int k);
