// A camera for browser tests: Chromium's fake capture device plays a Y4M video file in a loop, so a
// page that asks for the camera sees the picture the test put into that file. `writeFrame` writes a
// one-frame video of a grey picture, which suits QR codes; the file lies in the test process's own
// temporary folder and goes with it.
import fs from 'node:fs';
import path from 'node:path';
import { PROCESS_TEMP_DIR } from './private-temp.mjs';

export const CAMERA_FILE = path.join(PROCESS_TEMP_DIR, 'camera.y4m');

// The switches that make the browser's camera play CAMERA_FILE; the page still needs the camera
// permission of its context.
export const FAKE_CAMERA_ARGS = ['--use-fake-device-for-media-stream', `--use-file-for-fake-video-capture=${CAMERA_FILE}`];

// A white frame of width x height with the RGBA picture {data, width, height} in its middle, each
// pixel of it drawn as a square of `scale` camera pixels.
export function writeFrame({ width, height }, picture, scale = 1) {
  const luma = Buffer.alloc(width * height, 255);
  const left = Math.floor((width - picture.width * scale) / 2);
  const top = Math.floor((height - picture.height * scale) / 2);
  for (let y = 0; y < picture.height * scale; y++) {
    for (let x = 0; x < picture.width * scale; x++) {
      const at = (Math.floor(y / scale) * picture.width + Math.floor(x / scale)) * 4;
      const { data } = picture;
      luma[(top + y) * width + left + x] = Math.round(0.299 * data[at] + 0.587 * data[at + 1] + 0.114 * data[at + 2]);
    }
  }
  const chroma = Buffer.alloc((width / 2) * (height / 2) * 2, 128);
  fs.writeFileSync(CAMERA_FILE, Buffer.concat([
    Buffer.from(`YUV4MPEG2 W${width} H${height} F30:1 Ip A1:1 C420jpeg\nFRAME\n`), luma, chroma,
  ]));
}
