// Asking for the microphone and listening to it, nothing played back and
// nothing recorded: an analyser reads the latest samples each frame.
export const analyserWindow = 1024;

export interface Listening {
  // The latest analyserWindow samples.
  read: (into: Float32Array<ArrayBuffer>) => void;
  // Disconnects, stops every track and closes the audio context.
  stop(): void;
}

export type MicrophoneResult =
  { phase: "listening"; listening: Listening } | { phase: "refused" } | { phase: "unavailable" };

export interface MicrophonePlatform {
  mediaDevices?: Pick<MediaDevices, "getUserMedia">;
  AudioContext?: typeof AudioContext;
}

export function browserMicrophone(): MicrophonePlatform {
  const prefixed = window as unknown as { webkitAudioContext?: typeof AudioContext };
  // Pages outside a secure context have no mediaDevices at all.
  const devices = navigator.mediaDevices as MediaDevices | undefined;
  return {
    mediaDevices: typeof devices?.getUserMedia === "function" ? devices : undefined,
    AudioContext: window.AudioContext ?? prefixed.webkitAudioContext,
  };
}

// The room as it sounds: echo cancelling, noise suppression and automatic
// gain would flatten the very loudness the game measures (a steady shout is
// suppressed as noise, a quiet room turned up).
const rawAudio: MediaTrackConstraints = {
  echoCancellation: false,
  noiseSuppression: false,
  autoGainControl: false,
};

const stopTracks = (stream: MediaStream) => stream.getTracks().forEach((track) => track.stop());

export async function openMicrophone(platform: MicrophonePlatform): Promise<MicrophoneResult> {
  if (!platform.mediaDevices) return { phase: "unavailable" };
  let stream: MediaStream;
  try {
    stream = await platform.mediaDevices.getUserMedia({ audio: rawAudio, video: false });
  } catch {
    return { phase: "refused" };
  }
  if (!platform.AudioContext) {
    stopTracks(stream);
    return { phase: "unavailable" };
  }
  const context = new platform.AudioContext();
  const source = context.createMediaStreamSource(stream);
  const analyser = context.createAnalyser();
  analyser.fftSize = analyserWindow;
  source.connect(analyser);
  return {
    phase: "listening",
    listening: {
      read: (into) => analyser.getFloatTimeDomainData(into),
      stop: () => {
        source.disconnect();
        stopTracks(stream);
        void context.close().catch(() => {});
      },
    },
  };
}
