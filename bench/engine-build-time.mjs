// The engine's own time for building objects of the open document in a page, the yardstick the
// page benchmarks hold their figures against: the document prepared as the engine addon prepares
// it, one pipeline at the given segments, and each object's mesh taken (the library evaluates
// lazily). Passed to `page.evaluate`, so it uses the page's globals only; without `vids` it builds
// every object the addon would build a view of. Given a `documentValue`, it builds that document's
// objects instead of the open one's.
export function engineBuildTime({ vids, segments, documentValue }) {
  const engine = QUVO3Daddons.CSG_maniquvoinapp.Module;
  const file = documentValue || QUVO3D.tabs.tab1.file;
  const built = vids || QUVO3D.engineRequests.buildableObjects(file).map((object) => object.vid);
  const json = JSON.stringify(QUVO3D.enginePreprocess.preprocessDocument(file));
  const pipeline = new engine.QuvoPipeline();
  pipeline.setDefaultCircularSegments(segments);
  const start = performance.now();
  for (const vid of built) {
    const solid = pipeline.build(json, vid);
    solid.getMesh();
    solid.delete();
  }
  const time = performance.now() - start;
  pipeline.delete();
  return time;
}
