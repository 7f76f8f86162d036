// The line icons of the program: 24 x 24 strokes in the current colour.
import type { ComponentType, ReactNode, SVGProps } from "react";
import type { SettingKey } from "../bridge/types";

export type IconProps = Omit<SVGProps<SVGSVGElement>, "children"> & { size?: number };

function Icon({ size = 24, children, ...rest }: IconProps & { children?: ReactNode }) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.6}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      {...rest}
    >
      {children}
    </svg>
  );
}

const speaker = "M4 9.5h3.2L12 5.5v13L7.2 14.5H4z";

function VolumeIcon(props: IconProps) {
  return (
    <Icon {...props}>
      <path d={speaker} />
      <path d="M15.6 9.4a3.6 3.6 0 0 1 0 5.2" />
      <path d="M18.2 6.8a7.2 7.2 0 0 1 0 10.4" />
    </Icon>
  );
}

function MuteIcon(props: IconProps) {
  return (
    <Icon {...props}>
      <path d={speaker} />
      <path d="m16 9.8 4.4 4.4" />
      <path d="m20.4 9.8-4.4 4.4" />
    </Icon>
  );
}

export function SunIcon(props: IconProps) {
  return (
    <Icon {...props}>
      <circle cx={12} cy={12} r={4.1} />
      <path d="M12 2.6v2.2M12 19.2v2.2M2.6 12h2.2M19.2 12h2.2" />
      <path d="m5.4 5.4 1.6 1.6M17 17l1.6 1.6M18.6 5.4 17 7M7 17l-1.6 1.6" />
    </Icon>
  );
}

export function WifiIcon(props: IconProps) {
  return (
    <Icon {...props}>
      <path d="M2.6 9.1a14 14 0 0 1 18.8 0" />
      <path d="M6.1 12.8a9 9 0 0 1 11.8 0" />
      <path d="M9.5 16.4a4.1 4.1 0 0 1 5 0" />
      <circle cx={12} cy={19.6} r={0.9} fill="currentColor" stroke="none" />
    </Icon>
  );
}

export function GearIcon(props: IconProps) {
  return (
    <Icon {...props}>
      <path d="M10.2 4.3 L10.3 1.7 L13.7 1.7 L13.8 4.3 L16.2 5.3 L18 3.5 L20.5 6 L18.7 7.8 L19.7 10.2 L22.3 10.3 L22.3 13.7 L19.7 13.8 L18.7 16.2 L20.5 18 L18 20.5 L16.2 18.7 L13.8 19.7 L13.7 22.3 L10.3 22.3 L10.2 19.7 L7.8 18.7 L6 20.5 L3.5 18 L5.3 16.2 L4.3 13.8 L1.7 13.7 L1.7 10.3 L4.3 10.2 L5.3 7.8 L3.5 6 L6 3.5 L7.8 5.3 Z" />
      <circle cx={12} cy={12} r={3.4} />
    </Icon>
  );
}

export function BackIcon(props: IconProps) {
  return (
    <Icon {...props}>
      <path d="M14.5 5.5 8 12l6.5 6.5" />
    </Icon>
  );
}

export function ShareIcon(props: IconProps) {
  return (
    <Icon {...props}>
      <path d="M12 15.2V3.6" />
      <path d="m8.3 7.3 3.7-3.7 3.7 3.7" />
      <path d="M8.4 10.2H5.4v10.2h13.2V10.2h-3" />
    </Icon>
  );
}

export function AppGlyph(props: IconProps) {
  return (
    <Icon {...props}>
      <path d="M1.95 16.12 22.05 11.48" />
      <circle cx={12} cy={16.2} r={1} fill="currentColor" stroke="none" />
      <circle cx={16.2} cy={8.5} r={3.5} />
    </Icon>
  );
}

export function BatteryIcon(props: IconProps) {
  return (
    <Icon {...props}>
      <rect x={2.5} y={8.5} width={16} height={7} rx={2} />
      <rect x={4.2} y={10.2} width={11} height={3.6} rx={1} fill="currentColor" stroke="none" />
      <path d="M20.4 11v2" />
    </Icon>
  );
}

export const settingIcons: Partial<Record<SettingKey, ComponentType<IconProps>>> = {
  volume: VolumeIcon,
  mute: MuteIcon,
  brightness: SunIcon,
  wifi: WifiIcon,
};
