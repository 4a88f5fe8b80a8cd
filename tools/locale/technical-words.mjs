// Words that every language writes the same way because they are names, not words: address
// placeholders, the render-mode names, filament types, printer models, metric thread sizes, the
// name of a wall generator, file formats. The text tables of the languages beyond German and
// English take them from here (`withTechnicalWords`) and write only their own words, so a name is
// spelled once for all of them.

export const TECHNICAL_WORDS = {
  optMenu: {
    urlPlaceholder: 'https://...file.zarni',
    localeUrlPlaceholder: 'https://...locale.json',
    viewMatcapAuto: 'MatCap Auto',
    viewMatcap: 'MatCap',
    viewMatcapLight: 'MatCap Light',
  },
  objectTypes: { polygons: 'STL', svg: 'SVG' },
  defaults: {
    polygons: { name: 'STL' },
    svg: { name: 'SVG' },
    'fdm.A1mini': { name: 'A1 Mini', menuLabel: 'A1 Mini' },
    'fdm.A2L': { name: 'A2L', menuLabel: 'A2L' },
  },
  dropdownLabels: {
    'filament.filament_type': { PLA: 'PLA', PETG: 'PETG', TPU: 'TPU', ABS: 'ABS', ASA: 'ASA' },
    'printbed.deviceName': {
      'Bambu Lab A1': 'Bambu Lab A1', 'Bambu Lab A1 Mini': 'Bambu Lab A1 Mini', 'Bambu Lab H2S': 'Bambu Lab H2S',
      'Bambu Lab A2L': 'Bambu Lab A2L',
    },
    'expert.wall_generator': { arachne: 'Arachne' },
    'expert.outputFormat': { 'gcode.3mf': '.gcode.3mf (Bambu)' },
    'thread.standard': { M3: 'M3', M4: 'M4', M5: 'M5', M6: 'M6', M8: 'M8', M10: 'M10', M12: 'M12', M16: 'M16', M20: 'M20' },
  },
};

function isRecord(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// A language's own words with the technical words joined in. A word the language writes itself
// is an error here, so that a table never silently shadows a name.
export function withTechnicalWords(words, technical = TECHNICAL_WORDS, at = []) {
  const joined = { ...words };
  for (const [key, value] of Object.entries(technical)) {
    if (!Object.hasOwn(words, key)) {
      joined[key] = structuredClone(value);
    } else if (isRecord(value) && isRecord(words[key])) {
      joined[key] = withTechnicalWords(words[key], value, [...at, key]);
    } else {
      throw new Error(`the technical word ${[...at, key].join(' > ')} is written by the table itself`);
    }
  }
  return joined;
}
