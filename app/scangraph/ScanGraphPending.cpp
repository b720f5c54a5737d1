// Members whose bodies follow in their own files.
#include "ScanGraph.h"

namespace scangraph {

void ScanGraph::MarkerSettings() {}
void ScanGraph::ViewYAxisScale() {}


} // namespace scangraph
